## -*- texinfo -*-
## @deftypefn {} {} graphfile_save (@var{g}, @var{path})
## Save the graph @var{g} (a struct as @code{graphfile_load} gives it) as a
## @file{.graph} file.
##
## @var{path} is a directory (the file is named after @code{g.name}), a
## file path (".graph" is added when missing) or " " (the current
## directory).  @code{node_name}, @code{tail} and @code{head} are needed;
## every other field may be left out: an arc then takes the name a@var{k}
## after its place, a size the graph's default, anything else 0, the graph
## type 1 and the name "graph".  Columns may be of any real numeric class;
## integer fields must hold whole numbers that fit in 32 bits.
##
## A struct that is no graph raises @code{graphfile:bad_struct} naming the
## field; a failed save raises the library's report with the identifier
## @code{graphfile:bad_file}, @code{graphfile:access} or
## @code{graphfile:memory}.
## @seealso{graphfile_load}
## @end deftypefn

function graphfile_save (g, path)
  if (nargin != 2)
    print_usage ();
  endif
  __graphfile__ ("save", g, path);
endfunction
