"""The build backend of the graphfile package (PEP 517), standard library
only: it configures and builds the compiled module with the project's CMake
build (the library, the call layer and the formats library, nothing else),
lays the package out as the build does in build/python, and writes a wheel
that carries the library beside the module (found through the module's
run path, $ORIGIN), so the installed package needs no CMake install.

The build directory is build/wheel-<interpreter> under the source tree,
kept between builds so that a second build is quick. CMAKE_BUILD_PARALLEL_LEVEL
sets the build's jobs (4 unless given)."""

import base64
import hashlib
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import zipfile

PACKAGE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.path.dirname(PACKAGE)
NAME = "graphfile"


def _version():
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        return re.search(r"project\(graphfile VERSION ([0-9.]+)", f.read()).group(1)


def _tag():
    interpreter = f"cp{sys.version_info.major}{sys.version_info.minor}"
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return f"{interpreter}-{interpreter}-{platform}"


def _build_dir():
    return os.path.join(SOURCE, "build", f"wheel-{sys.implementation.cache_tag}")


def _log(*args):
    print("graphfile_build:", *args, file=sys.stderr, flush=True)


def _cmake():
    """Builds the module for this interpreter; the package's directory in
    the build tree."""
    build = _build_dir()
    cmake = shutil.which("cmake")
    if cmake is None:
        raise RuntimeError("graphfile_build: cmake is not installed (apt-get install cmake)")
    configure = [cmake, "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DGRAPHFILE_TESTS=OFF",
                 "-DGRAPHFILE_PROGRAMS=OFF", "-DGRAPHFILE_PYTHON=ON", f"-DGRAPHFILE_PYTHON_EXECUTABLE={sys.executable}",
                 "-DGRAPHFILE_PYTHON_RPATH=$ORIGIN"]
    if shutil.which("ninja"):
        configure += ["-G", "Ninja"] if not os.path.exists(os.path.join(build, "CMakeCache.txt")) else []
    _log("configuring in", build)
    subprocess.run(configure, check=True, stdout=sys.stderr)
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4")
    subprocess.run([cmake, "--build", build, "--target", "graphfile_python", "-j", jobs], check=True,
                   stdout=sys.stderr)
    package = os.path.join(build, "python", NAME)
    if not any(f.startswith("_graphfile.") for f in os.listdir(package)):
        raise RuntimeError("graphfile_build: the compiled module was not built: the configure step above says what "
                           "is missing (pybind11-dev, python3-dev, python3-numpy)")
    return build, package


def _library(build):
    """The library the module needs, by its SONAME."""
    names = sorted(f for f in os.listdir(build) if re.fullmatch(r"libgraphfile\.so\.\d+", f))
    if not names:
        raise RuntimeError(f"graphfile_build: no libgraphfile.so.N in {build}")
    return os.path.join(build, names[0])


def _record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{path},sha256={digest},{len(data)}"


def _metadata(version):
    with open(os.path.join(PACKAGE, "README.md")) as f:
        readme = f.read()
    lines = [
        "Metadata-Version: 2.1",
        f"Name: {NAME}",
        f"Version: {version}",
        "Summary: Network graphs in .graph files and the exchange formats, as NumPy arrays, pandas, NetworkX and "
        "igraph graphs",
        "Requires-Python: >=3.9",
        "Requires-Dist: numpy",
        "Provides-Extra: networkx",
        'Requires-Dist: networkx; extra == "networkx"',
        "Provides-Extra: igraph",
        'Requires-Dist: igraph; extra == "igraph"',
        "Provides-Extra: pandas",
        'Requires-Dist: pandas; extra == "pandas"',
        "Description-Content-Type: text/markdown",
    ]
    return "\n".join(lines) + "\n\n" + readme


def _dist_info(version):
    return f"{NAME}-{version}.dist-info"


# --- PEP 517 ------------------------------------------------------------------


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    version = _version()
    info = os.path.join(metadata_directory, _dist_info(version))
    os.makedirs(info, exist_ok=True)
    with open(os.path.join(info, "METADATA"), "w") as f:
        f.write(_metadata(version))
    return _dist_info(version)


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    version = _version()
    build, package = _cmake()
    files = []
    for name in sorted(os.listdir(package)):
        if name.endswith((".py", ".pyi", ".typed")) or (name.startswith("_graphfile.") and name.endswith(".so")):
            with open(os.path.join(package, name), "rb") as f:
                files.append((f"{NAME}/{name}", f.read()))
    library = _library(build)
    with open(library, "rb") as f:
        files.append((f"{NAME}/{os.path.basename(library)}", f.read()))
    info = _dist_info(version)
    files.append((f"{info}/METADATA", _metadata(version).encode()))
    files.append((f"{info}/WHEEL", (f"Wheel-Version: 1.0\nGenerator: graphfile_build\nRoot-Is-Purelib: false\n"
                                    f"Tag: {_tag()}\n").encode()))
    files.append((f"{info}/top_level.txt", f"{NAME}\n".encode()))
    record = [_record_line(path, data) for path, data in files] + [f"{info}/RECORD,,"]
    files.append((f"{info}/RECORD", ("\n".join(record) + "\n").encode()))
    wheel = f"{NAME}-{version}-{_tag()}.whl"
    os.makedirs(wheel_directory, exist_ok=True)
    with zipfile.ZipFile(os.path.join(wheel_directory, wheel), "w", zipfile.ZIP_DEFLATED) as out:
        for path, data in files:
            entry = zipfile.ZipInfo(path, date_time=(2020, 1, 1, 0, 0, 0))
            entry.external_attr = (0o755 if path.endswith(".so") or ".so." in path else 0o644) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            out.writestr(entry, data)
    _log("wrote", wheel)
    return wheel
