# Writes the offline worker with a version made of the build's own files, so a new build gets a
# new cache on the next visit and an unchanged one keeps the old.
# cmake -DSRC=web/sw.js -DOUT=build-web/sw.js -DDIR=build-web -P StampWorker.cmake
set(all "")
foreach(f index.html index.js index.wasm index.data)
  file(SHA256 ${DIR}/${f} h)
  string(APPEND all ${h})
endforeach()
string(SHA256 v "${all}")
string(SUBSTRING ${v} 0 16 VELMORA_WEB_VERSION)
configure_file(${SRC} ${OUT} @ONLY)
