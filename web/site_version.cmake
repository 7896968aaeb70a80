# Writes the service worker with the build in it: each of the site's other files by name with
# its SHA-256 digest (@SITE_FILES@), and the site's version (@SITE_VERSION@), a digest of them
# all, so that every build that changes one of them is a new version.
#   cmake -DSOURCE=service-worker.js -DOUTPUT=site/service-worker.js -DFILES="a|b" -P site_version.cmake
string(REPLACE "|" ";" FILES "${FILES}")
set(digests "")
set(SITE_FILES "")
foreach(file ${FILES})
  file(SHA256 ${file} digest)
  get_filename_component(name ${file} NAME)
  string(APPEND digests ${digest})
  string(APPEND SITE_FILES "\n  '${name}': '${digest}',")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 SITE_VERSION)
configure_file(${SOURCE} ${OUTPUT} @ONLY)
