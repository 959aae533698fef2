# Pipes command lines through the client twice on one user directory and
# checks the answers: cmake -DCLI=... -DSYSDICT=... -DWORK=... -P this file.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/user")

function(run_session name commands)
  file(WRITE "${WORK}/${name}.in" "${commands}")
  execute_process(COMMAND "${CLI}" "${SYSDICT}" "${WORK}/user"
                  INPUT_FILE "${WORK}/${name}.in"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  file(WRITE "${WORK}/${name}.out" "${out}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: exit ${rc}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect name text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${name}: no match for '${pattern}' in:\n${text}")
  endif()
endfunction()

function(expect_not name text pattern)
  if(text MATCHES "${pattern}")
    message(FATAL_ERROR "${name}: unexpected '${pattern}' in:\n${text}")
  endif()
endfunction()

# Plain romaji converts; a learned choice comes first; a custom term is found.
run_session(first [=[
watashihagakuseidesu
segment watashi
learn わたし 渡し
segment watashi
nosuchcommand here
add てすと 手素人
segment tesuto
terms
convert-kana わたしはがくせいです
english hel
]=])
expect(convert "${out}" "\n  0 私は学生です\treading ")
expect(ends "${out}" "segments\n  typed ends: [0-9]")
expect(before "${out}" "\n  0 私\treading ")
expect(learn "${out}" "learn 0\n")
expect(learned "${out}" "\n  0 渡し\treading ")
expect(custom "${out}" "add 0\n[^\n]*\n( +[0-9]+ [^\n]*\n)*( +[0-9]+ 手素人\t)")
expect(terms "${out}" "terms 0, 1 terms\n  てすと\t手素人\tproperty 464 ")
expect(kana "${out}" "私は学生です\treading watashihagakuseidesu")
expect(english "${out}" " hello\treading ")
expect(unknown "${err}" "unknown command: nosuchcommand")

# A new process on the same user directory keeps what was learned and added.
run_session(second [=[
segment watashi
terms
remove てすと 手素人
terms
]=])
expect(kept "${out}" "^ret 0[^\n]*\n(  [a-z]+ ends:[^\n]*\n)*  0 渡し\treading ")
expect(kept_term "${out}" "terms 0, 1 terms\n  てすと\t手素人")
expect(removed "${out}" "remove 0\nterms 0, 0 terms\n")
expect_not(noise "${out}" "unknown command")

# A user directory that does not exist is created, and learning goes on there.
file(WRITE "${WORK}/fresh.in" "learn わたし 渡し\nadd てすと 手素人\nsegment watashi\n")
execute_process(COMMAND "${CLI}" "${SYSDICT}" "${WORK}/fresh"
                INPUT_FILE "${WORK}/fresh.in"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fresh: exit ${rc}\n${err}")
endif()
expect(created "${err}" "created the user directory ${WORK}/fresh")
expect(fresh_learn "${out}" "learn 0\nadd 0\n")
expect(fresh_learned "${out}" "\n  0 渡し\treading ")

# One whose parent does not exist cannot be had: the client says so.
execute_process(COMMAND "${CLI}" "${SYSDICT}" "${WORK}/missing/user"
                INPUT_FILE "${WORK}/fresh.in"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(rc EQUAL 0)
  message(FATAL_ERROR "missing: the client started\n${out}")
endif()
expect(missing "${err}" "start-up failed with -1: the user directory ${WORK}/missing/user does not exist")
