# Writes the service worker with the site's version in it: a digest of the site's other files,
# so that every build that changes one of them is a new version.
#   cmake -DSOURCE=service-worker.js -DOUTPUT=site/service-worker.js -DFILES="a|b" -P site_version.cmake
string(REPLACE "|" ";" FILES "${FILES}")
set(digests "")
foreach(file ${FILES})
  file(SHA256 ${file} digest)
  string(APPEND digests ${digest})
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 SITE_VERSION)
configure_file(${SOURCE} ${OUTPUT} @ONLY)
