\name{average}
\alias{average}
\title{Mean of Trial Outcomes, in Single Precision}
\description{
  The arithmetic mean of the outcomes as the library's \code{AVERAGE}
  computes it: each value rounded once to single precision, summed in
  single precision with a rounding after every addition, divided in single
  precision, and widened to a double.
}
\usage{
average(x)
}
\arguments{
  \item{x}{the outcomes: a numeric or integer vector (a data frame's
    column, a one-column matrix), at most \code{maxnumtrials()} long to be
    read. \code{NaN} is an outcome; \code{NA} is refused.}
}
\value{
  The library's result, a double, bit for bit: always a value that a
  single-precision number holds. For more than \code{maxnumtrials()}
  outcomes it is the library's out-of-range value, 1.797693e308 (not
  \code{.Machine$double.xmax}), answered from the length alone. No outcomes
  give \code{NaN}; a sum beyond the single-precision range is infinite.
}
\details{
  The result differs from \code{mean(x)} in the last digits, and more for
  many outcomes: \code{mean} works in double precision (with a second pass
  that refines the sum), \code{average} as a host keeping \code{float}s does.

  Refused, with a message saying what to pass instead: \code{NA}
  (naming the position of the first), factors, \code{Date},
  \code{POSIXct}, \code{POSIXlt} and \code{difftime} values, characters,
  logicals, lists, data frames, matrices of more than one column, and
  objects of other classes.
}
\seealso{\code{\link{stdev}}, \code{\link{minimum}}, \code{\link{maximum}}, \code{\link{maxnumtrials}}}
\examples{
average(c(3, 1, 2))
average(1:10)

# 5000 outcomes of 0.1: the single-precision running sum drifts.
sprintf("\%.17g", average(rep(0.1, 5000)))
sprintf("\%.17g", mean(rep(0.1, 5000)))

# A data frame's column.
trials <- data.frame(run = 1:4, outcome = c(0.5, 0.25, 1.5, 2))
average(trials$outcome)

# More outcomes than the library takes.
average(numeric(maxnumtrials() + 1)) == 1.797693e308
}
