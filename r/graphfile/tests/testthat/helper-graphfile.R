# The tests need the build's environment (tests/bindings/CMakeLists.txt):
#   GRAPHFILE_SOURCE_DIR  the source tree (samples, fixtures)
#   GRAPHFILE_DUMP        the C host's dump of a load (graphfile_dump_graph)
#   GRAPHFILE_WORK_DIR    an empty directory to write in
needs_build <- function() {
  skip_if(Sys.getenv("GRAPHFILE_DUMP") == "", "not run from the graphfile build (GRAPHFILE_DUMP is not set)")
}

source_path <- function(...) file.path(Sys.getenv("GRAPHFILE_SOURCE_DIR"), ...)
work_path <- function(...) file.path(Sys.getenv("GRAPHFILE_WORK_DIR"), ...)

# The C host's load of `path`: a list of lines, each the domain, the
# attribute, the kind and the values; or, when it fails, its report.
c_host_load <- function(path) {
  out <- suppressWarnings(system2(Sys.getenv("GRAPHFILE_DUMP"), shQuote(path), stdout = TRUE, stderr = TRUE))
  if (!is.null(attr(out, "status"))) return(paste(out, collapse = "\n"))
  lapply(strsplit(out, " ", fixed = TRUE), function(words) {
    key <- strsplit(words[1], ".", fixed = TRUE)[[1]]
    values <- words[-(1:2)]
    value <- switch(words[2], text = enc2utf8(values), integer = integers(values), real = as.double(values))
    list(domain = key[1], attribute = key[2], value = value)
  })
}

# Integers as the package gives them: double where one is -2147483648,
# which R's integers cannot hold.
integers <- function(texts) {
  value <- as.double(texts)
  if (any(value == -2^31)) value else as.integer(value)
}

bytes_of <- function(path) readBin(path, "raw", file.size(path))

samples <- c("samples/transport", "samples/campus.graph", "samples/empty", "tests/bindings/data/odd")
