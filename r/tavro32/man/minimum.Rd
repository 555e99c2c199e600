\name{minimum}
\alias{minimum}
\title{Smallest Trial Outcome}
\description{
  The smallest outcome as the library's \code{MIN} finds it, after each
  value is rounded once to single precision: always one of the outcomes,
  exactly.
}
\usage{
minimum(x)
}
\arguments{
  \item{x}{the outcomes: a numeric or integer vector of at least one
    value (a data frame's column, a one-column matrix). \code{NaN} is an
    outcome; \code{NA} is refused.}
}
\value{
  The library's result, a double, bit for bit; for more than
  \code{maxnumtrials()} outcomes the out-of-range value 1.797693e308.
}
\details{
  The outcomes are compared in order, and one that is not greater than or
  equal to the smallest so far takes its place: a \code{NaN} replaces it,
  and the next number replaces the \code{NaN}. An equal outcome never
  replaces it, so of \code{0} and \code{-0} the first one stays.
  \code{min(x, na.rm = TRUE)} drops \code{NaN}s instead.

  \code{x} is refused as \code{\link{average}} says; so is a vector of no
  outcomes, whose smallest is undefined.
}
\seealso{\code{\link{maximum}}, \code{\link{average}}}
\examples{
minimum(c(3, 1, 2))
minimum(c(5, NaN, 7, 6))   # 6: the NaN replaced 5, then 7 and 6 came
min(c(5, NaN, 7, 6))       # R's min gives NaN
}
