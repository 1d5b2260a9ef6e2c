# cmake -DBUNDLE=<dir.lv2> -P ZtLv2Turtle.cmake
# Corrects what the framework's LV2 helper (7.0.5) writes wrongly, so the bundle validates:
#  - the plug-in carries doap:maintainer and doap:release, which only a doap:Project may have;
#  - ui:noUserResize is a feature, not extension data;
#  - opts:interface is extension data, not a feature;
#  - a plug-in with programs gets one preset per program naming a program property it never declares.

function(zt_fix_turtle file from to)
    file(READ "${file}" text)
    string(FIND "${text}" "${from}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${file}: expected text not found, the framework's LV2 output changed:\n${from}")
    endif()
    string(REPLACE "${from}" "${to}" text "${text}")
    file(WRITE "${file}" "${text}")
endfunction()

zt_fix_turtle("${BUNDLE}/dsp.ttl" "\ta lv2:Plugin ;\n" "\ta lv2:Plugin , doap:Project ;\n")
file(READ "${BUNDLE}/ui.ttl" ui)
if(ui MATCHES "\t\tui:noUserResize ,\n")
    zt_fix_turtle("${BUNDLE}/ui.ttl" "\t\tui:noUserResize ,\n" "")
    zt_fix_turtle("${BUNDLE}/ui.ttl" "\tlv2:optionalFeature\n" "\tlv2:optionalFeature\n\t\tui:noUserResize ,\n")
endif()
zt_fix_turtle("${BUNDLE}/ui.ttl" "\t\topts:interface ,\n\t\topts:options ;" "\t\topts:options ;")

file(READ "${BUNDLE}/manifest.ttl" manifest)
string(REGEX MATCH "<[^>]*:Program>" program_property "${manifest}")
if(program_property AND NOT manifest MATCHES "a rdf:Property")
    zt_fix_turtle("${BUNDLE}/manifest.ttl" "@prefix xsd:"
                  "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n@prefix xsd:")
    file(APPEND "${BUNDLE}/manifest.ttl"
         "\n${program_property}\n\ta rdf:Property ;\n\trdfs:label \"program\" ;\n\trdfs:range xsd:int .\n")
endif()
