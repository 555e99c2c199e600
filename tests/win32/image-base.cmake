# cmake -DCMAKE_C_COMPILER=... -DCMAKE_OBJDUMP=... -DNAME=... -DDIR=... -P image-base.cmake:
# tavro_default_image_base (cmake/ImageBase.cmake) as the win32 tree's
# configuration calls it, printing the base it finds.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ImageBase.cmake)
tavro_default_image_base(base ${NAME} ${DIR})
message("image base ${base}")
