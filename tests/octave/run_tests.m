## octave-cli run_tests.m PACKAGE_DIR TEST_FILE: runs the %!test blocks of
## TEST_FILE with PACKAGE_DIR on the path; fails unless all pass.
args = argv ();
addpath (args{end-1});
[passed, count] = test (args{end}, "quiet", stdout);
exit (passed != count || count == 0);
