test_that("a load holds every field as the C host loads it, and nothing else", {
  needs_build()
  for (sample in samples) {
    x <- read_graphfile(source_path(sample))
    lines <- c_host_load(source_path(sample))
    graph_names <- c()
    for (line in lines) {
      where <- paste(sample, line$domain, line$attribute)
      got <- switch(line$domain, graph = x[[line$attribute]], node = x$nodes[[line$attribute]],
                    arc = x$arcs[[line$attribute]])
      expect_identical(got, line$value, label = where)
      if (line$domain == "graph") graph_names <- c(graph_names, line$attribute)
    }
    domain_names <- function(d) vapply(Filter(function(l) l$domain == d, lines), `[[`, "", "attribute")
    expect_identical(names(x), c(graph_names, "nodes", "arcs"))
    expect_identical(names(x$nodes), domain_names("node"))
    expect_identical(names(x$arcs), domain_names("arc"))
    expect_s3_class(x$nodes, "data.frame")
    expect_identical(nrow(x$arcs), length(x$arcs$tail))
  }
})

test_that("a loaded sample saved again is the same file", {
  needs_build()
  for (name in c("transport", "campus", "empty")) {
    original <- source_path("samples", paste0(name, ".graph"))
    x <- read_graphfile(original)
    write_graphfile(x, Sys.getenv("GRAPHFILE_WORK_DIR"))
    expect_identical(bytes_of(work_path(paste0(name, ".graph"))), bytes_of(original), label = name)
    write_graphfile(x, work_path("copy"))
    expect_identical(bytes_of(work_path("copy.graph")), bytes_of(original), label = name)
  }
})

test_that("a list made by hand takes the fallbacks for what it leaves out", {
  needs_build()
  x <- list(name = "small", default_node_diameter = 33,
            nodes = data.frame(name = c("a", "b"), x = c(-5, 7)),
            arcs = data.frame(tail = c(1, 2), head = c(2L, 2L), cost = c(0.5, 1.5)))
  write_graphfile(x, Sys.getenv("GRAPHFILE_WORK_DIR"))
  back <- read_graphfile(work_path("small"))
  expect_identical(back$graph_type, 1L)
  expect_identical(back$arcs$name, c("a1", "a2"))
  expect_identical(back$nodes$x, c(-5L, 7L))
  expect_identical(back$nodes$diameter, c(33L, 33L))
  expect_identical(back$nodes$border, c(2L, 2L))
  expect_identical(back$arcs$cost, c(0.5, 1.5))
  expect_identical(back$arcs$weight, c(0, 0))
})

test_that("each failure is a graphfile_error with the library's report exactly", {
  needs_build()
  bad <- work_path("bad.graph")
  writeLines("GRAPH TYPE", bad)
  missing <- work_path("nosuch")
  cases <- list(
    list(path = missing, class = "graphfile_access",
         message = sprintf("Unable to open file \"%s/nosuch.graph\"", Sys.getenv("GRAPHFILE_WORK_DIR"))),
    list(path = bad, class = "graphfile_bad_file",
         message = "Bad graph file. Line 2: the file ends, but its counts need 17 lines"))
  for (case in cases) {
    err <- tryCatch(read_graphfile(case$path), graphfile_error = function(e) e)
    expect_s3_class(err, case$class)
    expect_identical(conditionMessage(err), case$message)
    expect_identical(conditionMessage(err), c_host_load(case$path))
  }
  x <- read_graphfile(source_path("samples", "transport"))
  x$arcs$tail[3] <- 9L
  expect_error(write_graphfile(x, Sys.getenv("GRAPHFILE_WORK_DIR")),
               "Unable to save graph. Arc \"south_east\" has tail node 9, not between 1 and 8",
               fixed = TRUE, class = "graphfile_bad_file")
  x <- read_graphfile(source_path("samples", "transport"))
  expect_error(write_graphfile(x, work_path("no", "such", "g.graph")),
               sprintf("Unable to write file in directory %s, check access", work_path("no", "such")),
               fixed = TRUE, class = "graphfile_access")
})

test_that("a list that is no graph is refused naming the column", {
  needs_build()
  x <- read_graphfile(source_path("samples", "transport"))
  cases <- list(
    list(function(x) 42, "x must be a list of nodes, arcs and the graph's attributes"),
    list(function(x) { x$nodes$name <- NULL; x }, "the column nodes$name is missing"),
    list(function(x) { x$nodes$name[2] <- NA; x }, "nodes$name[2] is NA"),
    list(function(x) { x$nodes$x <- x$nodes$x + 0.5; x }, "nodes$x[1] is 80.5, not a 32-bit integer"),
    list(function(x) { x$arcs$width[4] <- NA; x }, "arcs$width[4] is NA"),
    list(function(x) { x$arcs$cost <- as.character(x$arcs$cost); x }, "arcs$cost must be double or integer"),
    list(function(x) { x$arcs$head <- NULL; x }, "the columns arcs$tail and arcs$head are needed"),
    list(function(x) { x$arcs <- as.list(x$arcs); x$arcs$name <- x$arcs$name[1:2]; x }, "arcs$name has 2 values, not 12 (one per arc)"),
    list(function(x) { x$nodes$y <- rep(2^31, 8); x }, "nodes$y[1] is 2147483648, not a 32-bit integer"),
    list(function(x) { x$graph_type <- c(1, 1); x }, "graph_type has 2 values, not 1 (one value)"),
    list(function(x) { x$name <- 7; x }, "name must be a string"))
  for (case in cases) {
    expect_error(write_graphfile(case[[1]](x), Sys.getenv("GRAPHFILE_WORK_DIR")),
                 paste0("write_graphfile: ", case[[2]]), fixed = TRUE)
  }
})

test_that("a graph goes through igraph and back unchanged", {
  needs_build()
  skip_if_not_installed("igraph")
  vocabulary <- graphfile_vocabulary()
  for (sample in samples) {
    x <- read_graphfile(source_path(sample))
    g <- as_igraph(x)
    expect_equal(igraph::vcount(g), nrow(x$nodes))
    expect_equal(igraph::ecount(g), nrow(x$arcs))
    expect_identical(igraph::is_directed(g), x$graph_type != 0)
    expect_identical(names(igraph::vertex_attr(g)), vocabulary$node$name)
    expect_identical(names(igraph::edge_attr(g)), vocabulary$arc$name)
    expect_identical(names(igraph::graph_attr(g)), vocabulary$graph$name)
    expect_identical(igraph::V(g)$fill, .Call(graphfile:::graphfile_fill_call, x$nodes$color))
    back <- from_igraph(g)
    expect_identical(unclass(back), unclass(x), label = sample)
  }
  x <- read_graphfile(source_path("samples", "transport"))
  write_graphfile(as_igraph(x), Sys.getenv("GRAPHFILE_WORK_DIR"))
  expect_identical(bytes_of(work_path("transport.graph")), bytes_of(source_path("samples", "transport.graph")))
})

test_that("a graph made in igraph takes names, colours from fill and the defaults", {
  needs_build()
  skip_if_not_installed("igraph")
  g <- igraph::make_graph(c(1, 2, 2, 3, 3, 3), n = 3, directed = FALSE)
  igraph::V(g)$fill <- c("#aa0000", "#ffff55", "#fe5656")
  igraph::V(g)$x <- c(1.4, 2.6, -3.5)
  igraph::E(g)$weight <- c(2, 3, 4)
  x <- from_igraph(g)
  expect_identical(x$graph_type, 0L)
  expect_identical(x$name, "graph")
  expect_identical(x$nodes$name, c("1", "2", "3"))
  expect_identical(x$nodes$color, c(4L, 14L, 12L))
  expect_identical(x$nodes$x, c(1L, 3L, -4L))
  expect_identical(x$nodes$diameter, rep(20L, 3))
  expect_identical(x$arcs$name, c("a1", "a2", "a3"))
  expect_identical(x$arcs$hiwidth, rep(3L, 3))
  write_graphfile(x, work_path("made"))
  back <- read_graphfile(work_path("made"))
  expect_identical(back$arcs$weight, c(2, 3, 4))
  expect_identical(back$arcs$tail, c(1L, 2L, 3L))
  expect_identical(back$nodes$x, c(1L, 3L, -4L))
  igraph::V(g)$diameter <- c(1, 2.5, 3)
  expect_error(from_igraph(g), "a vertex's diameter 2.5 is not a whole number", fixed = TRUE)
  g <- igraph::delete_vertex_attr(g, "diameter")
  igraph::V(g)$fill[2] <- "yellow"
  expect_error(from_igraph(g), "a vertex's fill yellow is no colour \"#rrggbb\"", fixed = TRUE)
})

test_that("names and columns a read leaves in the library's blocks behave as any vector", {
  needs_build()
  path <- source_path("samples", "transport")
  x <- read_graphfile(path)
  y <- x
  y$nodes$name[1] <- "changed"
  y$nodes$x[2] <- 5L
  y$arcs$cost[12] <- 0.25
  expect_identical(x$nodes$name[1], "mill_north")
  expect_identical(y$nodes$name[1:2], c("changed", "mill_south"))
  expect_identical(x$nodes$x[1:3], c(80L, 80L, 320L))
  expect_identical(y$nodes$x[1:3], c(80L, 5L, 320L))
  expect_identical(x$arcs$cost[11:12], c(3, 4))
  expect_identical(y$arcs$cost[11:12], c(3, 0.25))
  expect_identical(sum(x$arcs$tail), 39L)
  expect_identical(rev(x$arcs$head)[1:2], c(8L, 8L))
  z <- read_graphfile(path)
  z$arcs$weight[1] <- 9
  expect_identical(z$arcs$weight[1:2], c(9, 1))
  expect_identical(rev(rev(x$arcs$name)), read_graphfile(path)$arcs$name)
  expect_identical(length(read_graphfile(path)$arcs$name), 12L)
  saved <- work_path("x.rds")
  saveRDS(read_graphfile(path), saved)
  expect_identical(readRDS(saved), x)
  write_graphfile(read_graphfile(path), work_path("lazy"))
  expect_identical(bytes_of(work_path("lazy.graph")), bytes_of(source_path("samples", "transport.graph")))
  for (i in 1:20) read_graphfile(path)
  invisible(gc())
  expect_identical(sort(x$nodes$name)[1], "depot_east")
})
