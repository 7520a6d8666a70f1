# Shared by the run and test commands: ccache keyed on the checkout, so a clone
# elsewhere (CI) reuses the cache of this one.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_COMPILERCHECK=content
# Debug info would otherwise tie every object to the folder it was built in.
export CCACHE_NOHASHDIR=1
cd "$root"
