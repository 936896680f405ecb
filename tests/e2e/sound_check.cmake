# Plays a saved song in the tracker twice with the wav capture on, and once in the player:
# the two captures must be byte-identical and not silent, and the player must make sound too.
# Arguments: -DVEMO=... -DVEMOPLAY=... -DSCRIPT=... -DWORK=...
file(MAKE_DIRECTORY ${WORK})
foreach(run 1 2)
  file(READ ${SCRIPT} text)
  string(REPLACE "@WAV@" "run${run}.wav" text "${text}")
  file(WRITE ${WORK}/sound${run}.txt "${text}")
  execute_process(COMMAND ${VEMO} --headless --script sound${run}.txt WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vemo ended with ${rc}")
  endif()
endforeach()
file(SHA256 ${WORK}/run1.wav h1)
file(SHA256 ${WORK}/run2.wav h2)
if(NOT h1 STREQUAL h2)
  message(FATAL_ERROR "two runs of the same script sound different")
endif()
execute_process(COMMAND ${VEMOPLAY} --wav play.wav --seconds 3 sound.vm2 WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vemoplay ended with ${rc}")
endif()
# A sample with a high byte other than 00 or FF is well above the noise floor.
foreach(wav run1.wav play.wav)
  file(READ ${WORK}/${wav} hex OFFSET 44 HEX)
  string(REGEX MATCHALL "..(0[1-9a-f]|[1-9a-e].|f[0-9a-e])" loud "${hex}")
  list(LENGTH loud n)
  if(n LESS 1000)
    message(FATAL_ERROR "${wav} is nearly silent (${n} loud samples)")
  endif()
endforeach()
