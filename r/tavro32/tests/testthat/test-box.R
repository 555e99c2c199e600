# The error box without a terminal: its one line on R's console, no wait,
# and DOMAIN_NAN.
test_that("stdev of one outcome shows the box's line and gives DOMAIN_NAN, without waiting", {
    skip_on_terminal()
    started <- proc.time()[["elapsed"]]
    lines <- capture.output(result <- stdev(42), type = "message")
    expect_identical(lines, box_line)
    expect_identical(bits(result), "7FF8002000000000")
    expect_lt(proc.time()[["elapsed"]] - started, 5)
})

test_that("every domain error shows its own box; other results show none", {
    skip_on_terminal()
    expect_identical(capture.output(invisible(stdev(numeric(0))), invisible(stdev(rep(0.1, 100))), type = "message"),
                     c(box_line, box_line))
    expect_identical(capture.output(invisible(stdev(c(1, 3))), type = "message"), character(0))
    expect_identical(bits(stdev(c(1, 3))), bits(sqrt(2)))
})

test_that("an Rscript without a terminal never waits", {
    skip_on_terminal()
    rscript <- file.path(R.home("bin"), "Rscript")
    out <- system2(rscript, c("-e", shQuote("cat(tavro32::stdev(1))")), stdout = TRUE, stderr = TRUE,
                   env = paste0("R_LIBS=", shQuote(paste(.libPaths(), collapse = ":"))), timeout = 60)
    expect_identical(attr(out, "status"), NULL)
    expect_match(out, ": sqrt: DOMAIN error$", all = FALSE)
    expect_identical(out[length(out)], "NaN")
})
