## -*- texinfo -*-
## @deftypefn  {} {@var{A} =} graphfile_adjacency (@var{g})
## @deftypefnx {} {@var{A} =} graphfile_adjacency (@var{g}, @var{attr})
## The sparse node-by-node matrix of the arcs of @var{g}: entry (i, j) is
## the sum of the arc attribute @var{attr} (e.g. "weight", "cost",
## "length") over the arcs from node i to node j, or their number without
## @var{attr}.  An undirected graph gives a symmetric matrix, a loop counted
## once.
## @seealso{graphfile_load, sparse}
## @end deftypefn

function A = graphfile_adjacency (g, attr)
  if (nargin < 1 || nargin > 2)
    print_usage ();
  elseif (nargin == 1)
    A = __graphfile__ ("adjacency", g);
  else
    A = __graphfile__ ("adjacency", g, attr);
  endif
endfunction
