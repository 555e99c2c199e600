# The project's case table (cases.tsv, exported from the library's shared
# table when the package was made), run through the R functions: every
# row R can express, that is, whose count is the length of its outcomes
# (a vector's length), or above the limit (the length alone).
cases <- read.delim(test_path("cases.tsv"), colClasses = "character", quote = "", comment.char = "",
                    na.strings = character(), check.names = FALSE)
statistics <- list(AVERAGE = average, MIN = minimum, MAX = maximum, STDEV = stdev)

outcomes <- function(runs) {
    if (!nzchar(runs))
        return(numeric(0))
    pairs <- strsplit(strsplit(runs, ",", fixed = TRUE)[[1L]], "*", fixed = TRUE)
    binary32(rep(vapply(pairs, `[`, "", 1L), as.integer(vapply(pairs, `[`, "", 2L))))
}

expressible <- function(case) {
    count <- as.numeric(case$count)
    count > 5000L || count >= 0L && count <= as.numeric(case$length) &&
        !(count == 0L && case$stat %in% c("MIN", "MAX"))
}

run_case <- function(case) {
    count <- as.numeric(case$count)
    x <- if (count > 5000L) numeric(count) else outcomes(case$outcomes)[seq_len(count)]
    lines <- capture.output(result <- statistics[[case$stat]](x), type = "message")
    list(bits = bits(result), boxes = sum(lines == box_line))
}

test_that("the table is there, with rows of every statistic", {
    expect_setequal(unique(cases$stat), names(statistics))
    expect_true(all(tapply(seq_len(nrow(cases)), cases$stat, function(i) any(sapply(i, function(k) expressible(cases[k, ]))))))
})

test_that("every row without an error box gives the table's bits", {
    for (k in seq_len(nrow(cases))) {
        case <- cases[k, ]
        if (!expressible(case) || case$boxes != "0")
            next
        got <- run_case(case)
        expect_identical(got$bits, case$expect, label = case$name)
        expect_identical(got$boxes, 0L, label = paste(case$name, "(error boxes)"))
    }
})

test_that("every row with an error box gives the table's bits and shows the box", {
    skip_on_terminal()
    for (k in seq_len(nrow(cases))) {
        case <- cases[k, ]
        if (!expressible(case) || case$boxes == "0")
            next
        got <- run_case(case)
        expect_identical(got$bits, case$expect, label = case$name)
        expect_identical(got$boxes, as.integer(case$boxes), label = paste(case$name, "(error boxes)"))
    }
})
