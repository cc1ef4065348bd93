## -*- texinfo -*-
## @deftypefn {} {@var{g} =} graphfile_load (@var{path})
## Load the @file{.graph} file @var{path} names ("dir/g" and "dir/g.graph"
## read the same file).
##
## @var{g} is a struct: @code{name} (the file's base name), @code{directed}
## (the file's graph type: 0 undirected, else directed), the five defaults
## @code{default_node_diameter} @dots{} @code{default_font_size}, per node
## @code{node_name} (a cell array of strings) and @code{node_type},
## @code{node_x}, @code{node_y}, @code{node_color}, @code{node_diameter},
## @code{node_border}, @code{node_font_size} (int32) and @code{node_demand}
## (double), per arc @code{arc_name}, @code{tail} and @code{head} (node
## numbers from 1, int32), @code{arc_color}, @code{arc_width},
## @code{arc_hiwidth}, @code{arc_font_size} (int32) and @code{arc_cost},
## @code{arc_min_cap}, @code{arc_max_cap}, @code{arc_length},
## @code{arc_q_weight}, @code{arc_q_origin}, @code{arc_weight} (double), all
## column vectors.
##
## A failed load raises the library's report as an error with the identifier
## @code{graphfile:bad_file}, @code{graphfile:access} or
## @code{graphfile:memory}.
## @seealso{graphfile_save, graphfile_adjacency}
## @end deftypefn

function g = graphfile_load (path)
  if (nargin != 1)
    print_usage ();
  endif
  g = __graphfile__ ("load", path);
endfunction
