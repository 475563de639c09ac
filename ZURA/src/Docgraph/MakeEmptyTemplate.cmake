# Writes the empty document new documents start from: a catalog and a page
# tree without pages, with a cross-reference table whose offsets are
# counted here. Run at build time: cmake -DOUTPUT=<file> -P MakeEmptyTemplate.cmake
set(objects
  "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
  "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n")
set(body "%PDF-1.7\n")
set(offsets)
foreach(object IN LISTS objects)
  string(LENGTH "${body}" offset)
  list(APPEND offsets ${offset})
  string(APPEND body "${object}")
endforeach()
string(LENGTH "${body}" xref)
string(APPEND body "xref\n0 3\n0000000000 65535 f \n")
foreach(offset IN LISTS offsets)
  string(LENGTH "${offset}" digits)
  math(EXPR pad "10 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  string(APPEND body "${zeros}${offset} 00000 n \n")
endforeach()
string(APPEND body "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n")
file(WRITE "${OUTPUT}" "${body}")
