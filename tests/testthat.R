library(testthat)
library(Skarvel)

test_check("Skarvel")
