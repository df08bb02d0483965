# Turns the guide's Markdown into a whole web page: cmark's body inside a page that names its
# encoding and title and keeps the pictures to the window's width.
# Run with -DCMARK=cmark -DSOURCE=README.md -DOUTPUT=index.html.
execute_process(COMMAND ${CMARK} --to html ${SOURCE} OUTPUT_VARIABLE body RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmark failed on ${SOURCE}")
endif()
# Links between the guide's pages point at their web pages.
string(REGEX REPLACE "href=\"README\\.md" "href=\"index.html" body "${body}")
# Headings get the ids the contents' links name (as GitHub makes them from the titles).
string(REGEX MATCHALL "<a href=\"#[^\"]+\">[^<]+</a>" links "${body}")
foreach(link IN LISTS links)
  string(REGEX REPLACE "<a href=\"#([^\"]+)\">([^<]+)</a>" "\\1" id "${link}")
  string(REGEX REPLACE "<a href=\"#([^\"]+)\">([^<]+)</a>" "\\2" title "${link}")
  string(REPLACE "<h2>${title}</h2>" "<h2 id=\"${id}\">${title}</h2>" body "${body}")
endforeach()
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"ru\">
<head>
<meta charset=\"utf-8\">
<title>KESTA_PX — руководство</title>
<style>
body { max-width: 1060px; margin: 1em auto; padding: 0 1em; font-family: sans-serif; line-height: 1.45; }
img { max-width: 100%; border: 1px solid #ccc; }
code, pre { background: #f4f4f4; }
pre { padding: 0.5em; overflow-x: auto; }
</style>
</head>
<body>
${body}</body>
</html>
")
