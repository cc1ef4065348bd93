## The Octave package's tests, run by octave-cli with the build tree's
## package on the path (tests/bindings/CMakeLists.txt):
##   GRAPHFILE_SOURCE_DIR  the source tree (samples, fixtures)
##   GRAPHFILE_DUMP        the C host's dump of a load (graphfile_dump_graph)
##   GRAPHFILE_WORK_DIR    an empty directory to write in

%!function [fields, expected] = c_host_load (path)
%!  ## The C host's load of PATH: the struct field of every line and the
%!  ## value it should hold.
%!  [status, text] = system (sprintf ("'%s' '%s'", getenv ("GRAPHFILE_DUMP"), path));
%!  assert (status == 0, text);
%!  lines = strsplit (strtrim (text), "\n");
%!  fields = {};
%!  expected = {};
%!  for i = 1:numel (lines)
%!    words = strsplit (lines{i}, " ");
%!    [domain, name] = strtok (words{1}, ".");
%!    name = name(2:end);
%!    values = words(3:end);
%!    if (strcmp (domain, "graph"))
%!      field = ifelse_str (strcmp (name, "graph_type"), "directed", name);
%!    elseif (any (strcmp (name, {"tail", "head"})))
%!      field = name;
%!    else
%!      field = [domain "_" name];
%!    endif
%!    switch (words{2})
%!      case "text"
%!        if (strcmp (domain, "graph"))
%!          value = strjoin (values, " ");
%!        else
%!          value = values(:);
%!        endif
%!      case "integer"
%!        value = int32 (str2double (values(:)));
%!        if (strcmp (domain, "graph"))
%!          value = double (value);
%!        endif
%!      case "real"
%!        value = str2double (values(:));
%!    endswitch
%!    if (isempty (values) && ! strcmp (domain, "graph"))
%!      value = resize (value, 0, 1);
%!    endif
%!    fields{end+1} = field;
%!    expected{end+1} = value;
%!  endfor
%!endfunction

%!function s = ifelse_str (condition, a, b)
%!  if (condition) s = a; else s = b; endif
%!endfunction

%!function text = bytes_of (path)
%!  fid = fopen (path, "r");
%!  text = fread (fid, Inf, "uint8=>char")';
%!  fclose (fid);
%!endfunction

%!function expect_error (code, identifier, message)
%!  try
%!    code ();
%!    error ("test:no_error", "no error raised: expected %s", identifier);
%!  catch err
%!    assert (err.identifier, identifier);
%!    assert (err.message, message);
%!  end_try_catch
%!endfunction

%!shared src, work
%! src = getenv ("GRAPHFILE_SOURCE_DIR");
%! work = getenv ("GRAPHFILE_WORK_DIR");

## Every field of every sample, its class and shape, as the C host loads it,
## and no field besides.
%!test
%! for path = {"samples/transport", "samples/campus.graph", "samples/empty", "tests/bindings/data/odd"}
%!   file = fullfile (src, path{1});
%!   g = graphfile_load (file);
%!   [fields, expected] = c_host_load (file);
%!   assert (sort (fieldnames (g)), sort (fields(:)));
%!   for i = 1:numel (fields)
%!     value = g.(fields{i});
%!     where = [path{1} ": " fields{i}];
%!     assert (strcmp (class (value), class (expected{i})), where);
%!     assert (isequal (size (value), size (expected{i})), where);
%!     assert (isequal (value, expected{i}), where);
%!   endfor
%! endfor

## A loaded sample saved again is the same file, byte for byte: into a
## directory (named after the graph) and as a file path without .graph.
%!test
%! for name = {"transport", "campus", "empty"}
%!   original = fullfile (src, "samples", [name{1} ".graph"]);
%!   g = graphfile_load (original);
%!   graphfile_save (g, work);
%!   assert (bytes_of (fullfile (work, [name{1} ".graph"])), bytes_of (original));
%!   graphfile_save (g, fullfile (work, "copy"));
%!   assert (bytes_of (fullfile (work, "copy.graph")), bytes_of (original));
%! endfor

## A struct made by hand: absent columns take the vocabulary's fallbacks
## (the graph's defaults for the sizes), arcs their names by place, and
## columns of any real numeric class whose values fit are taken.
%!test
%! g = struct ("name", "small", "default_node_diameter", 33);
%! g.node_name = {"a"; "b"};
%! g.tail = [1 2];
%! g.head = uint8 ([2; 2]);
%! g.node_x = [-5; 7];
%! g.arc_cost = single ([0.5 1.5]);
%! graphfile_save (g, work);
%! back = graphfile_load (fullfile (work, "small"));
%! assert (back.directed, 1);
%! assert (back.arc_name, {"a1"; "a2"});
%! assert (back.node_x, int32 ([-5; 7]));
%! assert (back.node_diameter, int32 ([33; 33]));
%! assert (back.node_border, int32 ([2; 2]));
%! assert (back.arc_cost, [0.5; 1.5]);
%! assert (back.arc_weight, [0; 0]);

## Each kind of failure: its identifier and the library's report exactly,
## as the C host gets it.
%!test
%! bad = fullfile (work, "bad.graph");
%! fid = fopen (bad, "w"); fputs (fid, "GRAPH TYPE\n"); fclose (fid);
%! for path = {fullfile(work, "nosuch"), bad}
%!   [status, message] = system (sprintf ("'%s' '%s' 2>&1", getenv ("GRAPHFILE_DUMP"), path{1}));
%!   assert (status, 1);
%!   id = ifelse_str (strncmp (message, "Unable to open", 14), "graphfile:access", "graphfile:bad_file");
%!   expect_error (@() graphfile_load (path{1}), id, message);
%! endfor
%! expect_error (@() graphfile_load (fullfile (work, "nosuch")), "graphfile:access",
%!               sprintf ("Unable to open file \"%s/nosuch.graph\"", work));
%! expect_error (@() graphfile_load (bad), "graphfile:bad_file",
%!               "Bad graph file. Line 2: the file ends, but its counts need 17 lines");
%! g = graphfile_load (fullfile (src, "samples", "transport"));
%! g.tail(3) = 9;
%! expect_error (@() graphfile_save (g, work), "graphfile:bad_file",
%!               "Unable to save graph. Arc \"south_east\" has tail node 9, not between 1 and 8");
%! g = graphfile_load (fullfile (src, "samples", "transport"));
%! expect_error (@() graphfile_save (g, fullfile (work, "no", "such", "dir", "g.graph")), "graphfile:access",
%!               sprintf ("Unable to write file in directory %s/no/such/dir, check access", work));

## A struct that is no graph is refused before the library sees it, naming
## the field.
%!test
%! g = graphfile_load (fullfile (getenv ("GRAPHFILE_SOURCE_DIR"), "samples", "transport"));
%! cases = {
%!   @(g) 42, "G must be a scalar struct"
%!   @(g) rmfield (g, "node_name"), "the field node_name is missing"
%!   @(g) setfield (g, "node_name", {"a", 2}), "node_name must be a cell array of strings"
%!   @(g) setfield (g, "node_x", [1; 2]), "node_x has 2 elements, not 8 (one per node)"
%!   @(g) setfield (g, "arc_name", [g.arc_name(1:2); {["a" char(0) "b"]}; g.arc_name(4:end)]), "arc_name{3} holds a NUL character"
%!   @(g) setfield (g, "node_name", [g.node_name(1:7); {["x"; "y"]}]), "node_name{8} has more than one row"
%!   @(g) setfield (g, "arc_width", 1.5 * ones (12, 1)), "arc_width(1) is 1.5, not a 32-bit integer"
%!   @(g) setfield (g, "head", {1}), "head must be a real numeric array"
%!   @(g) setfield (g, "arc_cost", complex (ones (12, 1), 1)), "arc_cost must be a real numeric array"
%!   @(g) setfield (g, "arc_name", {"x"}), "arc_name has 1 names, not 12 (one per arc)"
%!   @(g) setfield (g, "directed", [1 1]), "directed must be a real scalar"
%!   @(g) setfield (g, "name", 7), "name must be a string"
%!   @(g) setfield (g, "node_y", 2^31 * ones (8, 1)), "node_y(1) is 2147483648, not a 32-bit integer"
%! };
%! for i = 1:rows (cases)
%!   expect_error (@() graphfile_save (cases{i, 1} (g), work), "graphfile:bad_struct",
%!                 ["graphfile_save: " cases{i, 2}]);
%! endfor

## The sparse matrix of an attribute: parallel arcs summed; an undirected
## graph's symmetric with a loop once; without an attribute, the arcs
## counted.
%!test
%! g = graphfile_load (fullfile (src, "samples", "transport"));
%! A = graphfile_adjacency (g, "cost");
%! assert (issparse (A));
%! assert (size (A), [8 8]);
%! assert (full (A(1, 3)), 4);
%! assert (full (A(4, 8)), 4);
%! assert (nnz (A), 12);
%! assert (full (sum (A(:))), sum (g.arc_cost));
%! c = graphfile_load (fullfile (src, "samples", "campus"));
%! B = graphfile_adjacency (c, "max_cap");
%! assert (full (B), full (B.'));
%! assert (full (B(1, 2)), 1100);
%! assert (full (B(6, 6)), 10);
%! N = graphfile_adjacency (c);
%! assert (full (N(2, 1)), 2);
%! assert (full (sum (N(:))), 2 * 8 + 1);
%! expect_error (@() graphfile_adjacency (g, "colour"), "graphfile:bad_attribute",
%!               "graphfile_adjacency: \"colour\" is no numeric arc attribute");
