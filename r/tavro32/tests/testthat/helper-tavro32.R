# The 64-bit pattern of a double, in hex: results are compared bit for bit.
bits <- function(x) paste(toupper(as.character(rev(writeBin(x, raw(), endian = "little")))), collapse = "")

# Doubles holding the binary32 values of the given patterns (hex), exactly.
binary32 <- function(patterns) {
    if (!length(patterns))
        return(numeric(0))
    bytes <- strtoi(substring(rep(patterns, each = 4L), c(7L, 5L, 3L, 1L), c(8L, 6L, 4L, 2L)), 16L)
    readBin(as.raw(bytes), "double", n = length(patterns), size = 4L, endian = "little")
}

# Whether this process has a controlling terminal, on which the error box
# would wait for Enter.
has_terminal <- function() {
    tty <- tryCatch(suppressWarnings(file("/dev/tty", open = "r")), error = function(e) NULL)
    if (is.null(tty))
        return(FALSE)
    close(tty)
    TRUE
}

skip_on_terminal <- function() {
    if (has_terminal())
        skip("a terminal is attached, where the error box waits for Enter (run without one, e.g. under setsid)")
}

# The error box's line, as R's console gets it.
box_line <- paste0(substr(Sys.readlink("/proc/self/exe"), 1L, 79L), ": sqrt: DOMAIN error")
