# Puts the files the program reads beside the executable.
# A torbalo.ini that already exists belongs to the user and is left alone.
file(MAKE_DIRECTORY ${DST}/list)
file(GLOB lsts ${SRC}/list/*.lst)
foreach(f ${lsts})
    file(COPY ${f} DESTINATION ${DST}/list)
endforeach()
if(NOT EXISTS ${DST}/torbalo.ini)
    file(COPY ${SRC}/resources/torbalo.ini DESTINATION ${DST})
endif()
if(NOT EXISTS ${DST}/regexpmemo.html)
    file(COPY ${SRC}/resources/regexpmemo.html DESTINATION ${DST})
endif()
# The manual is the program's own and follows its version.
file(MAKE_DIRECTORY ${DST}/doc)
file(COPY ${SRC}/resources/doc/torbalo.html DESTINATION ${DST}/doc)
