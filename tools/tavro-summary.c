/*
 * tavro-summary: reads outcomes (numbers in a text file), loads tavro32 the
 * way a host does and prints what each export gives for them, value and
 * 64-bit pattern.
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tavro32_version.h"
#include "tavro_api.h"
#include "tavro_format.h"

static void usage(FILE *to)
{
	fprintf(to,
	        "usage: tavro-summary [--library PATH] [FILE]\n"
	        "       tavro-summary --version\n"
	        "Reads numbers separated by white space or commas from FILE (standard input\n"
	        "when none or -); lines starting with # are comments. Prints MAXNUMTRIALS and\n"
	        "AVERAGE, MIN, MAX and STDEV of the outcomes, each value with its bit pattern.\n");
}

struct outcomes {
	float *v;
	size_t n, cap;
};

static int push(struct outcomes *o, float x)
{
	if (o->n == o->cap) {
		size_t cap = o->cap ? o->cap * 2 : 1024;
		float *v = realloc(o->v, cap * sizeof *v);
		if (!v)
			return -1;
		o->v = v;
		o->cap = cap;
	}
	o->v[o->n++] = x;
	return 0;
}

/* Returns 0, or 2 after reporting bad input. */
static int read_outcomes(FILE *in, const char *name, struct outcomes *o)
{
	char line[4096];
	long lineno = 0;
	while (fgets(line, sizeof line, in)) {
		lineno++;
		char *p = line;
		while (*p == ' ' || *p == '\t')
			p++;
		if (*p == '#')
			continue;
		for (;;) {
			while (*p == ' ' || *p == '\t' || *p == ',' || *p == '\r' || *p == '\n')
				p++;
			if (!*p)
				break;
			char *end;
			errno = 0;
			double x = strtod(p, &end);
			if (end == p || (*end && !strchr(" \t,\r\n", *end))) {
				size_t len = strcspn(p, " \t,\r\n");
				fprintf(stderr, "tavro-summary: %s:%ld: not a number: \"%.*s\"\n", name, lineno, (int)len, p);
				return 2;
			}
			if (push(o, (float)x) != 0) {
				fprintf(stderr, "tavro-summary: out of memory\n");
				return 2;
			}
			p = end;
		}
	}
	if (ferror(in)) {
		fprintf(stderr, "tavro-summary: %s: %s\n", name, strerror(errno));
		return 2;
	}
	return 0;
}

static void print_result(const char *name, double value)
{
	uint64_t bits;
	char text[40];
	memcpy(&bits, &value, sizeof bits);
	tavro_format_double(value, text, sizeof text);
	const char *known = tavro_result_name(bits);
	printf("%-13s %-24s 0x%016llX%s%s\n", name, text, (unsigned long long)bits, known ? "  " : "", known ? known : "");
}

int main(int argc, char **argv)
{
	const char *library = NULL;
	const char *file = NULL;
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "--help") == 0) {
			usage(stdout);
			return 0;
		} else if (strcmp(argv[i], "--version") == 0) {
			printf("tavro-summary %s\n", TAVRO32_VERSION);
			return 0;
		} else if (strcmp(argv[i], "--library") == 0 && i + 1 < argc) {
			library = argv[++i];
		} else if (argv[i][0] == '-' && argv[i][1]) {
			usage(stderr);
			return 2;
		} else if (!file) {
			file = argv[i];
		} else {
			usage(stderr);
			return 2;
		}
	}

	FILE *in = stdin;
	const char *name = "<stdin>";
	if (file && strcmp(file, "-") != 0) {
		in = fopen(file, "r");
		if (!in) {
			fprintf(stderr, "tavro-summary: %s: %s\n", file, strerror(errno));
			return 2;
		}
		name = file;
	}
	struct outcomes o = {0};
	int status = read_outcomes(in, name, &o);
	if (in != stdin)
		fclose(in);
	if (status)
		return status;
	int32_t count = (int32_t)o.n;
	/* MIN and MAX read element 0 whatever the count: no input still gets a
	   one-element buffer. */
	if (o.n == 0 && push(&o, 0.0f) != 0)
		return 2;

	char path[4096];
	if (!library) {
		if (tavro_default_library(path, sizeof path) != 0) {
			fprintf(stderr, "tavro-summary: cannot find my own folder\n");
			return 3;
		}
		library = path;
	}
	struct tavro_api api;
	char error[512];
	if (tavro_api_open(library, &api, error, sizeof error) != 0) {
		fprintf(stderr, "tavro-summary: %s\n", error);
		return 3;
	}

	printf("%-13s %d\n", "outcomes", (int)count);
	printf("%-13s %d\n", "MAXNUMTRIALS", (int)api.maxnumtrials());
	for (int s = 0; s < TAVRO_NSTATS; s++) {
		double result;
		api.stat[s](&result, o.v, &count);
		print_result(tavro_export_names[1 + s], result);
	}
	tavro_api_close(&api);
	free(o.v);
	return 0;
}
