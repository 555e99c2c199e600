\name{maxnumtrials}
\alias{maxnumtrials}
\title{The Trial Limit}
\description{
  The most outcomes the statistics read, as the library's
  \code{MAXNUMTRIALS} returns it.
}
\usage{
maxnumtrials()
}
\value{
  An integer, 5000. Given more outcomes, \code{\link{average}},
  \code{\link{minimum}}, \code{\link{maximum}} and \code{\link{stdev}}
  return the out-of-range value 1.797693e308 without reading them.
}
\examples{
maxnumtrials()
stdev(runif(maxnumtrials() + 1))
}
