# Builds a frame page of the video template kit: the page with its motion script written in.
# cmake -Dpage=... -Dmotion=... -Dout=... -P FramePage.cmake
file(READ ${page} text)
file(READ ${motion} script)
set(marker "<script src=\"motion.js\"></script>")
string(FIND "${text}" "${marker}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${page} has no ${marker}")
endif()
string(REPLACE "${marker}" "<script>\n${script}    </script>" text "${text}")
file(WRITE ${out} "${text}")
