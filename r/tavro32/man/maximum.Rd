\name{maximum}
\alias{maximum}
\title{Largest Trial Outcome}
\description{
  The largest outcome as the library's \code{MAX} finds it, after each
  value is rounded once to single precision: always one of the outcomes,
  exactly.
}
\usage{
maximum(x)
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
  The outcomes are compared in order, and only one strictly greater than
  the largest so far takes its place: a \code{NaN} never does, and a
  \code{NaN} first outcome stays the result. Of \code{0} and \code{-0} the
  first one stays.

  \code{x} is refused as \code{\link{average}} says; so is a vector of no
  outcomes, whose largest is undefined.
}
\seealso{\code{\link{minimum}}, \code{\link{average}}}
\examples{
maximum(c(3, 1, 2))
maximum(c(5, NaN, 7, 6))   # 7
maximum(c(NaN, 1))         # NaN: it came first
maximum(0.1) == 0.1        # FALSE: 0.1 in single precision is another number
}
