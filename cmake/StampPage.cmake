# Tells the page the sizes of its files (its progress bar counts the bytes of the first three) and
# the files in its two packages; writes the same account to parts.json for the benchmark. Runs
# after the link, before the worker is stamped with the page's hash.
# cmake -DDIR=build-web -P StampPage.cmake
set(sizes "")
foreach(f index.wasm index.js index.data later.data)
  file(SIZE ${DIR}/${f} n)
  string(APPEND sizes "\"${f}\": ${n}, ")
endforeach()
string(REGEX REPLACE ", $" "" sizes "${sizes}")
foreach(p first later)
  file(READ ${DIR}/${p}.json ${p})
  string(STRIP "${${p}}" ${p})
  string(REPLACE "\n" "" ${p} "${${p}}")
endforeach()
# The first package's hash names the pictures a visit decoded from it (kept for the next start).
file(SHA256 ${DIR}/index.data data)
string(SUBSTRING ${data} 0 16 data)
file(READ ${DIR}/index.html page)
string(REPLACE "/*@VELMORA_PARTS@*/null" "{\"sizes\": {${sizes}}, \"data\": \"${data}\", \"first\": ${first}, \"later\": ${later}}" page "${page}")
file(WRITE ${DIR}/index.html "${page}")
file(WRITE ${DIR}/parts.json "{\"first\": [\"index.html\", \"index.js\", \"index.wasm\", \"index.data\"], \"later\": [\"later.data\"],\n \"packages\": {\"index.data\": ${first}, \"later.data\": ${later}}}\n")
