# The coordinator's guide as one HTML page: cmark renders the Markdown,
# this wraps it in a page whose title is the guide's first heading.
#   cmake -DCMARK=cmark -DIN=guia.md -DOUT=guia.html -P guide_page.cmake
execute_process(COMMAND ${CMARK} --to html ${IN}
                OUTPUT_VARIABLE body RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmark no ha podido convertir ${IN}: ${failed}")
endif()

file(STRINGS ${IN} headings ENCODING UTF-8 REGEX "^# ")
list(GET headings 0 title)
string(REGEX REPLACE "^# +" "" title "${title}")
string(REPLACE "&" "&amp;" title "${title}")
string(REPLACE "<" "&lt;" title "${title}")
string(REPLACE ">" "&gt;" title "${title}")

file(WRITE ${OUT} "<!DOCTYPE html>
<html lang=\"es\">
<head>
<meta charset=\"utf-8\">
<title>${title}</title>
<style>body { font-family: sans-serif; font-size: 11pt; max-width: 46em; margin: 1.5em auto; padding: 0 1em; } img { max-width: 100%; } pre { background: #f4f4f4; padding: 0.5em; }</style>
</head>
<body>
${body}</body>
</html>
")
