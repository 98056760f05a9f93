# The saver's documentation page: README.md as HTML, the page the settings dialog's link opens.
# Usage: cmake -DMARKDOWN=<cmark-gfm> -DREADME=<README.md> -DOUTPUT=<page.html> -P readme_html.cmake
# The pictures it shows are copied beside the page under the names the README gives them.
execute_process(COMMAND ${MARKDOWN} --extension table --extension autolink ${README}
  OUTPUT_VARIABLE body RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${MARKDOWN} could not convert ${README}")
endif()
get_filename_component(source_dir ${README} ABSOLUTE)
get_filename_component(source_dir ${source_dir} DIRECTORY)
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
string(REGEX MATCHALL "src=\"[^\":]+\"" pictures "${body}")
foreach(picture ${pictures})
  string(REGEX REPLACE "^src=\"(.*)\"$" "\\1" picture ${picture})
  configure_file(${source_dir}/${picture} ${output_dir}/${picture} COPYONLY)
endforeach()
file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<title>Vesperglen</title>
<style>
body { max-width: 52em; margin: 2em auto; padding: 0 1em; font-family: sans-serif; line-height: 1.45; }
img { max-width: 100%; }
pre, code { background: #f2f2f2; }
pre { padding: 0.6em; overflow-x: auto; }
table { border-collapse: collapse; }
td, th { border: 1px solid #ccc; padding: 0.3em 0.5em; vertical-align: top; }
</style>
</head>
<body>
${body}</body>
</html>
")
