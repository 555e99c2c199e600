# What R hands the library: each value rounded once to single precision,
# the result the library's double as it left it.
test_that("maxnumtrials() is the trial limit, an integer", {
    expect_identical(maxnumtrials(), 5000L)
})

test_that("each value is rounded to single precision once", {
    # 0.1 as a float, widened: 0x3FB99999A0000000.
    expect_identical(bits(average(0.1)), "3FB99999A0000000")
    expect_identical(bits(maximum(c(0.1, 0.1))), "3FB99999A0000000")
    # 2^24 + 1 is no float: it rounds to even, 2^24.
    expect_identical(bits(average(16777217L)), bits(16777216))
    expect_identical(bits(minimum(16777217)), bits(16777216))
    # Beyond the float range: infinite, as a host's float would be.
    expect_identical(bits(maximum(c(1, 1e39))), bits(Inf))
    # A subnormal double below the float range rounds to a zero of its sign.
    expect_identical(bits(minimum(-1e-300)), bits(-0))
})

test_that("integers and doubles of the same values give the same bits", {
    expect_identical(bits(stdev(1:10)), bits(stdev(as.numeric(1:10))))
    expect_identical(bits(average(1:10)), bits(5.5))
})

test_that("a NaN is an outcome, with its sign and payload", {
    expect_identical(bits(maximum(c(NaN, 1))), bits(NaN))
    expect_identical(bits(minimum(c(NaN, 1))), bits(1))
    # R's NaN, 0x7FF8000000000000, and -NaN: the mean keeps the first NaN.
    expect_identical(bits(average(c(1, -NaN, NaN))), "FFF8000000000000")
})

test_that("above the limit the length alone is the answer, whatever the values", {
    over <- "7FEFFFFFD7B9609A"
    for (statistic in list(average, minimum, maximum, stdev)) {
        expect_identical(bits(statistic(numeric(5001))), over)
        expect_identical(bits(statistic(rep(NA_real_, 5001))), over)
        expect_identical(bits(statistic(seq_len(1e6))), over)
    }
    expect_identical(bits(average(rep(1, 5000))), bits(1))
})

test_that("the mean of 5000 times 0.1 drifts in the single-precision sum", {
    expect_identical(bits(average(rep(0.1, 5000))), bits(0.10000426322221756))
})
