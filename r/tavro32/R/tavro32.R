# The five functions. Each statistic hands x to the library's own export
# through .Call (src/tavro32_r.c), after refusing what is not a vector of
# outcomes: what the library is given is always what the caller meant.

average <- function(x) .statistic(x, C_average, sys.call())
minimum <- function(x) .statistic(x, C_minimum, sys.call(), at_least_one = TRUE)
maximum <- function(x) .statistic(x, C_maximum, sys.call(), at_least_one = TRUE)
stdev <- function(x) .statistic(x, C_stdev, sys.call())
maxnumtrials <- function() .Call(C_maxnumtrials)

.refuse <- function(call, ...) {
    stop(errorCondition(paste0(...), class = "tavro32_refused", call = call))
}

# Classes whose objects are plain numbers: a time series, a value kept as
# it is by I().
.plain_classes <- c("ts", "AsIs")

.statistic <- function(x, routine, call, at_least_one = FALSE) {
    .check_outcomes(x, call, at_least_one)
    .Call(routine, x)
}

.check_outcomes <- function(x, call, at_least_one) {
    if (is.null(x))
        .refuse(call, "x is NULL: pass a numeric vector of outcomes (numeric(0) for none)")
    if (is.data.frame(x))
        .refuse(call, "x is a data frame: pass one of its columns, such as df$outcome or df[[\"outcome\"]]")
    if (is.factor(x))
        .refuse(call, "x is a factor, whose values are level codes: pass the numbers its labels spell, ",
                "as.numeric(as.character(x))")
    if (inherits(x, "Date"))
        .refuse(call, "x is a Date: pass the numbers you mean; as.numeric(x) gives days since 1970-01-01")
    if (inherits(x, c("POSIXct", "POSIXlt")))
        .refuse(call, "x is a date-time (", class(x)[1], "): pass the numbers you mean; ",
                "as.numeric(as.POSIXct(x)) gives seconds since 1970-01-01 UTC")
    if (inherits(x, "difftime"))
        .refuse(call, "x is a time difference in ", attr(x, "units"), ": pass plain numbers in the unit you mean, ",
                "such as as.numeric(x, units = \"secs\")")
    if (is.list(x))
        .refuse(call, "x is a list: pass a numeric vector (unlist(x) when every element is one number)")
    if (is.character(x))
        .refuse(call, "x is a character vector: pass numbers (as.numeric(x) reads numbers written as text)")
    if (is.logical(x))
        .refuse(call, "x is logical: pass numbers (as.integer(x) counts TRUE as 1 and FALSE as 0)")
    if (!is.numeric(x) || is.object(x) && !all(class(x) %in% .plain_classes))
        .refuse(call, "x is of class ", paste(class(x), collapse = "/"), " (type ", typeof(x), "): ",
                "pass a numeric or integer vector of outcomes")
    d <- dim(x)
    if (length(d) > 2L || length(d) == 2L && d[2L] != 1L)
        .refuse(call, "x is ", if (length(d) > 2L) "an array of " else "a matrix of ",
                paste(d, collapse = " x "), ": pass one column, such as x[, 1]")
    n <- length(x)
    # Above the trial limit the library answers from the count alone and
    # reads no outcome; below it every outcome is one it reads.
    if (n <= maxnumtrials()) {
        if (at_least_one && n == 0L)
            .refuse(call, "x has no outcomes: the smallest or largest of none is undefined")
        if (anyNA(x)) {
            gaps <- which(is.na(x) & !is.nan(x))
            if (length(gaps))
                .refuse(call, "x[", gaps[1L], "] is NA (missing", if (length(gaps) > 1L)
                            paste0(", and ", length(gaps) - 1L, " more") else "",
                        "): pass only outcomes, such as x[!is.na(x) | is.nan(x)] (a NaN is an outcome)")
        }
    }
    invisible(NULL)
}
