/*
 * Cuts a program's path down to a caption, without copying.
 */
#include <string.h>

#include "mathreport.h"

const char *tavro_caption_rule(const char *path)
{
	const char *cut = strrchr(path, '\\');
	if (!cut)
		cut = strrchr(path, ':');
	/* Points into path, so it lives no longer than path; "/bin/app" has neither separator and
	   stays whole. */
	return cut ? cut + 1 : path;
}
