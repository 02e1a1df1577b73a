# Renders the routes of the example configuration: uidata-host --check
# --format=dot, then Graphviz's dot. cmake -DHOST=... -DDOT=... -DOUTPUT=...svg -P RenderRoutes.cmake
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${HOST} --check --format=dot OUTPUT_FILE ${OUTPUT}.dot RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "uidata-host --check --format=dot: ${status}")
endif()
execute_process(COMMAND ${DOT} -Tsvg ${OUTPUT}.dot -o ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dot -Tsvg: ${status}")
endif()
