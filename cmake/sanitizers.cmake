# AddressSanitizer + UndefinedBehaviorSanitizer for the asan preset; any
# report ends the process so that a test fails instead of logging quietly.
function(om_set_sanitizers target)
  if(OM_SANITIZE)
    set(flags -fsanitize=address,undefined -fno-sanitize-recover=all
              -fno-omit-frame-pointer)
    target_compile_options(${target} INTERFACE ${flags})
    target_link_options(${target} INTERFACE ${flags})
  endif()
endfunction()
