\name{read_graphfile}
\alias{read_graphfile}
\alias{write_graphfile}
\alias{as_igraph}
\alias{from_igraph}
\alias{graphfile_vocabulary}
\alias{print.graphfile}
\title{Network graphs in .graph files}
\description{
  \code{read_graphfile} loads a .graph file through the graphfile library:
  a list of the graph's attributes (\code{name}, \code{graph_type}, the
  five \code{default_*}) and the data frames \code{nodes} and \code{arcs}.
  \code{write_graphfile} saves such a list, or an igraph graph.
  \code{as_igraph} and \code{from_igraph} convert to and from igraph under
  the same attribute names, with \code{fill}, the colour as "#rrggbb".
  \code{graphfile_vocabulary} gives the attribute names by domain.
}
\usage{
read_graphfile(path)
write_graphfile(x, path, name = NULL)
as_igraph(x)
from_igraph(g)
graphfile_vocabulary()
\method{print}{graphfile}(x, ...)
}
\arguments{
  \item{path}{For reading: the file ("dir/g" and "dir/g.graph" read the
    same file). For writing: a directory (the file is named after
    \code{name}, else \code{x$name}), a file path (".graph" is added when
    missing) or " " (the current directory).}
  \item{x}{A graph as \code{read_graphfile} gives it; \code{nodes$name},
    \code{arcs$tail} and \code{arcs$head} (node numbers from 1) are needed,
    any other column may be left out.}
  \item{name}{The graph's name, where the file is named after it.}
  \item{g}{An igraph graph.}
  \item{...}{Ignored.}
}
\value{
  \code{read_graphfile} and \code{from_igraph}: a list of class
  \code{graphfile}. \code{as_igraph}: an igraph graph.
  \code{graphfile_vocabulary}: a list of data frames \code{graph},
  \code{node} and \code{arc}.
}
\section{Errors}{
  A failed load or save is a condition of class \code{graphfile_error} and
  \code{graphfile_bad_file}, \code{graphfile_access} or
  \code{graphfile_memory}, whose message is the library's report exactly.
}
\examples{
x <- read_graphfile(system.file("extdata", "transport.graph", package = "graphfile"))
x$nodes[1:2, c("name", "x", "y")]
write_graphfile(x, file.path(tempdir(), "copy.graph"))
}
