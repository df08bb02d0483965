# Finishes a man page made by help2man: the Russian page gets its section names and page header
# in Russian (help2man translates them only where the system has the Russian locale installed).
# Run with -DPAGE=file -DLANG=en|ru.
if(NOT LANG STREQUAL "ru")
  return()
endif()
file(READ ${PAGE} text)
foreach(pair "DESCRIPTION|ОПИСАНИЕ" "OPTIONS|ПАРАМЕТРЫ" "EXIT STATUS|КОД ВЫХОДА" "User Commands|Пользовательские команды")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  string(REPLACE ".SH ${from}\n" ".SH ${to}\n" text "${text}")
  string(REPLACE "\"${from}\"" "\"${to}\"" text "${text}")
endforeach()
file(WRITE ${PAGE} "${text}")
