# graphfile for R: .graph files as data frames of nodes and arcs, and the
# bridge to igraph.  The names of the columns and attributes come from the
# library's vocabulary (graphfile_vocabulary()), compiled into the package.

# Raises a failed call's report as a condition of classes
# graphfile_<kind> (bad_file, access, memory) and graphfile_error.
raise_failure <- function(result, call) {
  kind <- attr(result, "kind")
  condition <- structure(
    class = c(paste0("graphfile_", kind), "graphfile_error", "error", "condition"),
    list(message = as.vector(result), call = call, kind = kind))
  stop(condition)
}

# The attribute vocabulary: a data frame per domain (graph, node, arc).
graphfile_vocabulary <- function() .Call(graphfile_vocabulary_call)

read_graphfile <- function(path) {
  stopifnot(is.character(path), length(path) == 1L, !is.na(path))
  result <- .Call(graphfile_read_call, path.expand(path))
  if (is.character(result)) raise_failure(result, sys.call())
  result
}

write_graphfile <- function(x, path, name = NULL) {
  stopifnot(is.character(path), length(path) == 1L, !is.na(path))
  if (inherits(x, "igraph")) x <- from_igraph(x)
  if (!is.null(name)) stopifnot(is.character(name), length(name) == 1L, !is.na(name))
  result <- .Call(graphfile_write_call, x, path.expand(path), name)
  if (is.character(result)) raise_failure(result, sys.call())
  invisible(NULL)
}

print.graphfile <- function(x, ...) {
  cat(sprintf("graphfile %s: %s, %d nodes, %d arcs\n", x$name,
              if (x$graph_type != 0) "directed" else "undirected", nrow(x$nodes), nrow(x$arcs)))
  invisible(x)
}

need_igraph <- function() {
  if (!requireNamespace("igraph", quietly = TRUE)) {
    stop("the igraph package is needed (Debian: r-cran-igraph)", call. = FALSE)
  }
}

# The columns of a table with fill after color, where the vocabulary has it.
with_fill <- function(table, entries) {
  out <- list()
  for (i in seq_len(nrow(entries))) {
    name <- entries$name[i]
    out[[name]] <- if (entries$derived[i]) .Call(graphfile_fill_call, table$color) else table[[name]]
  }
  out
}

as_igraph <- function(x) {
  need_igraph()
  if (inherits(x, "igraph")) return(x)
  vocabulary <- graphfile_vocabulary()
  # The graph's attributes first, on the empty graph (set later, they copy
  # every vertex and edge attribute), then the vertices and the edges with
  # theirs at once (setting them on a graph already made is several times
  # slower). No vertex or edge added, igraph keeps no attribute: they are
  # set apart then.
  g <- igraph::make_empty_graph(0, directed = x$graph_type != 0)
  igraph::graph_attr(g) <- x[vocabulary$graph$name]
  node_attributes <- with_fill(x$nodes, vocabulary$node)
  arc_attributes <- with_fill(x$arcs, vocabulary$arc)
  g <- igraph::add_vertices(g, nrow(x$nodes), attr = node_attributes)
  if (nrow(x$nodes) == 0) igraph::vertex_attr(g) <- node_attributes
  g <- igraph::add_edges(g, rbind(x$arcs$tail, x$arcs$head), attr = arc_attributes)
  if (nrow(x$arcs) == 0) igraph::edge_attr(g) <- arc_attributes
  g
}

# The values of one vertex or edge attribute for a graphfile column:
# integers whole (positions rounded), an absent size the graph's default,
# anything else absent 0; a colour from fill where color is absent.
column_from <- function(attrs, entry, count, graph, what) {
  name <- entry$name
  value <- attrs[[name]]
  if (is.null(value) && name == "color" && !is.null(attrs$fill)) {
    value <- .Call(graphfile_color_of_fill_call, as.character(attrs$fill))
    if (anyNA(value)) stop(sprintf("%s fill %s is no colour \"#rrggbb\"", what,
                                   attrs$fill[which(is.na(value))[1]]), call. = FALSE)
  }
  if (is.null(value)) {
    fallback <- if (is.na(entry$fallback)) 0L else graph[[entry$fallback]]
    return(if (entry$kind == "integer") rep(as.integer(fallback), count) else rep(0, count))
  }
  if (entry$kind == "integer") {
    if (is.double(value)) {
      if (name %in% c("x", "y")) value <- round(value)
      odd <- which(!is.na(value) & value != round(value))
      if (length(odd) > 0) stop(sprintf("%s %s %s is not a whole number", what, name, value[odd[1]]), call. = FALSE)
    }
    # -2147483648 is NA in R's integers: such a column stays double, as
    # read_graphfile gives it.
    return(if (is.double(value) && any(value == -2^31, na.rm = TRUE)) value else as.integer(value))
  }
  as.double(value)
}

from_igraph <- function(g) {
  need_igraph()
  stopifnot(inherits(g, "igraph"))
  vocabulary <- graphfile_vocabulary()
  n <- igraph::vcount(g)
  m <- igraph::ecount(g)
  directed <- igraph::is_directed(g)
  ga <- igraph::graph_attr(g)
  graph <- list()
  for (i in seq_len(nrow(vocabulary$graph))) {
    entry <- vocabulary$graph[i, ]
    value <- ga[[entry$name]]
    if (entry$kind == "character") {
      graph[[entry$name]] <- if (is.null(value)) "graph" else as.character(value)
    } else if (entry$name == "graph_type") {
      # An odd graph type (5, -3) goes through when it agrees with the graph.
      graph$graph_type <- if (!is.null(value) && (value != 0) == directed) as.integer(value) else as.integer(directed)
    } else {
      graph[[entry$name]] <- if (is.null(value)) entry$value else as.integer(value)
    }
  }
  va <- igraph::vertex_attr(g)
  ea <- igraph::edge_attr(g)
  if (is.null(va$name)) va$name <- as.character(seq_len(n))
  if (is.null(ea$name)) ea$name <- paste0("a", seq_len(m))
  ends <- igraph::as_edgelist(g, names = FALSE)
  fields <- function(attrs, entries, count, what) {
    out <- list()
    for (i in seq_len(nrow(entries))) {
      entry <- entries[i, ]
      if (entry$derived) next
      out[[entry$name]] <- if (entry$kind == "character") as.character(attrs[[entry$name]]) else
        column_from(attrs, entry, count, graph, what)
    }
    out
  }
  nodes <- as.data.frame(fields(va, vocabulary$node, n, "a vertex's"), stringsAsFactors = FALSE)
  arcs <- as.data.frame(c(list(tail = as.integer(ends[, 1]), head = as.integer(ends[, 2])), fields(ea, vocabulary$arc, m, "an edge's")),
                        stringsAsFactors = FALSE)
  structure(c(graph, list(nodes = nodes, arcs = arcs)), class = "graphfile")
}
