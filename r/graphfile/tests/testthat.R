library(testthat)
library(graphfile)

test_check("graphfile")
