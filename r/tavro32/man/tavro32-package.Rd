\name{tavro32-package}
\alias{tavro32-package}
\alias{tavro32}
\docType{package}
\title{Bit-Exact Trial Statistics from the tavro32 Library}
\description{
  The five functions of the tavro32 library, computed by the library's own
  code, which the package compiles: \code{\link{average}},
  \code{\link{minimum}}, \code{\link{maximum}}, \code{\link{stdev}} and
  \code{\link{maxnumtrials}}. A host program keeps one single-precision
  outcome per trial, up to 5000; these functions round each value of an R
  vector to single precision once, as the host stores it, and return the
  library's double, bit for bit.

  A \code{NaN} is an outcome, with the library's rules for it; \code{NA}
  (missing) is refused with the position of the first one. Drop missing
  values first, keeping the \code{NaN}s: \code{x[!is.na(x) | is.nan(x)]}
  (where R's \code{na.rm = TRUE} drops both).
}
\keyword{package}
