library(testthat)
library(tavro32)

test_check("tavro32")
