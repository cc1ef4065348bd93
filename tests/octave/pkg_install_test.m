## octave-cli pkg_install_test.m TARBALL PREFIX: installs the package from
## its tarball with pkg install into PREFIX, loads it with pkg load, and
## loads a sample with it; GRAPHFILE_SOURCE_DIR names the source tree.
args = argv ();
[tarball, prefix] = deal (args{end-1:end});
pkg ("prefix", prefix, prefix);
pkg ("local_list", fullfile (prefix, "octave_packages"));
pkg ("install", tarball);
pkg ("load", "graphfile");
installed = pkg ("list", "graphfile");
assert (numel (installed), 1);
assert (strncmp (which ("graphfile_load"), prefix, numel (prefix)));
g = graphfile_load (fullfile (getenv ("GRAPHFILE_SOURCE_DIR"), "samples", "transport"));
assert (g.name, "transport");
assert (numel (g.node_name), 8);
assert (g.tail(end), int32 (4));
printf ("graphfile %s installed with pkg and loaded from %s\n", installed{1}.version, installed{1}.dir);
