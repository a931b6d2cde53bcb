# Tells the page the sizes of its files (its progress bar counts the bytes of the first three) and
# the files in its two packages; writes the same account to parts.json for the benchmark. Runs
# after the link, before the worker is stamped with the page's hash.
# Each language's package (lang-CODE.data) goes in by its size, its SHA-256 (the page takes no
# other bytes for it) and its files.
# The page's own words in every language (page-words.json) go in the same way.
# cmake -DDIR=build-web -DLANGUAGES=ar,de,... -P StampPage.cmake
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
string(REPLACE "," ";" LANGUAGES "${LANGUAGES}")
set(languages "")
set(weights "")
foreach(lang IN LISTS LANGUAGES)
  file(SIZE ${DIR}/lang-${lang}.data n)
  file(SHA256 ${DIR}/lang-${lang}.data h)
  file(READ ${DIR}/lang-${lang}.json list)
  string(STRIP "${list}" list)
  string(REPLACE "\n" "" list "${list}")
  string(APPEND languages "\"${lang}\": {\"size\": ${n}, \"sha256\": \"${h}\", \"files\": ${list}}, ")
  string(APPEND weights "\"${lang}\": \"lang-${lang}.data\", ")
endforeach()
string(REGEX REPLACE ", $" "" languages "${languages}")
string(REGEX REPLACE ", $" "" weights "${weights}")
# The first package's hash names the pictures a visit decoded from it (kept for the next start).
file(SHA256 ${DIR}/index.data data)
string(SUBSTRING ${data} 0 16 data)
file(READ ${DIR}/index.html page)
file(READ ${DIR}/page-words.json words)
string(REPLACE "/*@VELMORA_PAGE_WORDS@*/null" "${words}" page "${page}")
string(REPLACE "/*@VELMORA_PARTS@*/null" "{\"sizes\": {${sizes}}, \"data\": \"${data}\", \"first\": ${first}, \"later\": ${later}, \"languages\": {${languages}}}" page "${page}")
file(WRITE ${DIR}/index.html "${page}")
file(WRITE ${DIR}/parts.json "{\"first\": [\"index.html\", \"index.js\", \"index.wasm\", \"index.data\"], \"later\": [\"later.data\"],\n \"languages\": {${weights}},\n \"packages\": {\"index.data\": ${first}, \"later.data\": ${later}}}\n")
