/* A DLL of the minimal host that only forwards: its exports are those of
 * graphfile-minihost.dll, named in its module-definition file. */
typedef int graphfile_minihost_forwarder_unit;
