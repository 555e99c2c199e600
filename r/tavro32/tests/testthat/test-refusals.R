# What is not a vector of outcomes is refused, each with a message that
# says what to pass; nothing is converted on a guess.
refusals <- list(
    list(quote(factor(c("10", "20"))), "factor.*as\\.numeric\\(as\\.character\\(x\\)\\)"),
    list(quote(as.Date("2026-01-01") + 0:2), "Date.*as\\.numeric\\(x\\)"),
    list(quote(as.POSIXct("2026-01-01", tz = "UTC") + 0:2), "date-time \\(POSIXct\\).*as\\.numeric\\(as\\.POSIXct\\(x\\)\\)"),
    list(quote(as.POSIXlt("2026-01-01", tz = "UTC")), "date-time \\(POSIXlt\\)"),
    list(quote(as.difftime(c(1, 2), units = "mins")), "time difference in mins.*units = \"secs\""),
    list(quote(c("1", "2")), "character.*as\\.numeric\\(x\\)"),
    list(quote(list(1, 2)), "list.*unlist\\(x\\)"),
    list(quote(data.frame(outcome = c(1, 2))), "data frame.*df\\$outcome"),
    list(quote(matrix(1:6, ncol = 2)), "matrix of 3 x 2.*x\\[, 1\\]"),
    list(quote(array(1:8, c(2, 2, 2))), "array of 2 x 2 x 2"),
    list(quote(c(TRUE, FALSE)), "logical.*as\\.integer\\(x\\)"),
    list(quote(c(1i, 2i)), "type complex"),
    list(quote(structure(c(1, 2), class = "integer64")), "class integer64"),
    list(quote(NULL), "NULL.*numeric\\(0\\)"),
    list(quote(c(1, NA, 3, NA)), "x\\[2\\] is NA \\(missing, and 1 more\\).*is\\.nan"),
    list(quote(c(NaN, 2L, NA_real_)), "x\\[3\\] is NA \\(missing\\)"),
    list(quote(c(1L, NA_integer_)), "x\\[2\\] is NA")
)

test_that("each statistic refuses what is not outcomes, saying what to pass", {
    for (refusal in refusals) {
        for (statistic in c("average", "minimum", "maximum", "stdev")) {
            call <- call(statistic, refusal[[1L]])
            expect_error(eval(call), refusal[[2L]], class = "tavro32_refused", label = deparse(call))
        }
    }
})

test_that("the refusal names the caller's call", {
    err <- tryCatch(average(factor(1)), error = identity)
    expect_identical(conditionCall(err), quote(average(factor(1))))
})

test_that("the smallest and largest of no outcomes are refused", {
    expect_error(minimum(numeric(0)), "no outcomes", class = "tavro32_refused")
    expect_error(maximum(integer(0)), "no outcomes", class = "tavro32_refused")
})

test_that("a column is fine: a one-column matrix, a data frame's column, a time series", {
    df <- data.frame(outcome = c(3, 1, 2))
    expect_identical(bits(average(df$outcome)), bits(2))
    expect_identical(bits(minimum(df[["outcome"]])), bits(1))
    expect_identical(bits(maximum(matrix(c(3, 1, 2), ncol = 1))), bits(3))
    expect_identical(bits(average(as.matrix(df))), bits(2))
    expect_identical(bits(average(ts(c(3, 1, 2)))), bits(2))
    expect_identical(bits(average(I(c(3, 1, 2)))), bits(2))
    expect_identical(bits(average(c(a = 3, b = 1, c = 2))), bits(2))
})
