\name{stdev}
\alias{stdev}
\title{Sample Standard Deviation of Trial Outcomes}
\description{
  The sample standard deviation as the library's \code{STDEV} computes it:
  each value rounded once to single precision, then one pass in double
  precision over the sum and the sum of squares, the textbook formula with
  the divisor \eqn{n(n-1)}, and the library's guarded square root.
}
\usage{
stdev(x)
}
\arguments{
  \item{x}{the outcomes: a numeric or integer vector (a data frame's
    column, a one-column matrix). \code{NaN} is an outcome; \code{NA} is
    refused.}
}
\value{
  The library's result, a double, bit for bit. When the variance term has
  its sign bit set (fewer than two outcomes, or a slightly negative term
  from the cancellation in the formula, as for 100 equal outcomes of 0.1)
  the result is the library's \code{NaN} of pattern 0x7FF8002000000000,
  after the error box. For more than \code{maxnumtrials()} outcomes it is
  the out-of-range value 1.797693e308, without a box.
}
\section{The error box}{
  A square root of a negative term is the library's one error that it
  shows: its line, the R executable's path followed by
  \samp{: sqrt: DOMAIN error}, goes to R's console as a message does
  (\code{\link{sink}(type = "message")} catches it). On a terminal the call
  then waits for Enter, as the library does in every program; interrupting
  the wait (Ctrl-C) returns to R's prompt. R without a terminal, such as
  \command{Rscript} run by a script or a scheduler, never waits.
}
\details{
  \code{sd(x)} centres the values first, in double precision, and differs
  in the last digits, or entirely where the one-pass formula cancels.

  \code{x} is refused as \code{\link{average}} says.
}
\seealso{\code{\link{average}}, \code{\link{maxnumtrials}}}
\examples{
stdev(1:10)
stdev(c(1, 3)) == sqrt(2)

# 1000 equal outcomes: a small positive value from the cancellation.
stdev(rep(0.1, 1000))
sd(rep(0.1, 1000))

\dontrun{
# Fewer than two outcomes: the error box, then NaN.
stdev(1)
}
}
