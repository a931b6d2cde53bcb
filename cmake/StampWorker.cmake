# Writes the offline worker with a version made of the build's own files and each file's SHA-256,
# so a new build gets a new cache on the next visit, an unchanged one keeps the old, and the
# worker can tell a copy of a file that is this build's from one that is not.
# cmake -DSRC=web/sw.js -DOUT=build-web/sw.js -DDIR=build-web -P StampWorker.cmake
set(all "")
set(files "")
foreach(f index.html index.js index.wasm index.data later.data manifest.webmanifest icon-180.png icon-192.png icon-512.png)
  file(SHA256 ${DIR}/${f} h)
  string(APPEND all ${h})
  if(files)
    string(APPEND files ",\n  ")
  endif()
  string(APPEND files "\"${f}\": \"${h}\"")
endforeach()
string(SHA256 v "${all}")
string(SUBSTRING ${v} 0 16 VELMORA_WEB_VERSION)
set(VELMORA_WEB_FILES "{\n  ${files}\n}")
configure_file(${SRC} ${OUT} @ONLY)
