// consumer.c's calls through README.txt's C# declarations (class Tavro32),
// compiled with them, every result as its 64-bit pattern; or, given the
// case table's rows, every case of it.
using System;

static class Consumer
{
    static void Show(string what, double result)
    {
        Console.WriteLine("{0,-22} 0x{1:X16}", what, BitConverter.DoubleToInt64Bits(result));
    }

    // README.txt's own call, as it stands there.
    static double ReadmeCall(float[] outcomes)
    {
        //@README_CALL@
        return result;
    }

    // Every case of the table (case_rows.cc's lines), called through the
    // declarations: the result's 64 bits and the count left as it was.
    static int RunCases(string rows)
    {
        int differ = 0, cases = 0;
        foreach (string line in System.IO.File.ReadAllLines(rows))
        {
            int bar = line.LastIndexOf('|');
            string name = line.Substring(0, bar);
            string[] f = line.Substring(bar + 1).Split(' ');
            int count = int.Parse(f[1]), length = int.Parse(f[2]), tail = int.Parse(f[4]);
            float[] outcomes = new float[length];
            for (int i = 0; i < length; i++)
            {
                string bits = i < length - tail ? f[3] : f[5 + i - (length - tail)];
                outcomes[i] = BitConverter.ToSingle(BitConverter.GetBytes(Convert.ToUInt32(bits, 16)), 0);
            }
            long expect = Convert.ToInt64(f[5 + tail], 16);
            double r = 0;
            int n = count;
            switch (f[0])
            {
            case "AVERAGE": Tavro32.AVERAGE(ref r, outcomes, ref n); break;
            case "MIN": Tavro32.MIN(ref r, outcomes, ref n); break;
            case "MAX": Tavro32.MAX(ref r, outcomes, ref n); break;
            case "STDEV": Tavro32.STDEV(ref r, outcomes, ref n); break;
            default: throw new FormatException("no statistic " + f[0]);
            }
            cases++;
            long got = BitConverter.DoubleToInt64Bits(r);
            if (got != expect || n != count)
            {
                differ++;
                Console.WriteLine("FAIL case \"{0}\" ({1}, count {2}): expected 0x{3:X16}, got 0x{4:X16}, count {5}",
                                  name, f[0], count, expect, got, n);
            }
        }
        Console.WriteLine("case table: {0} cases, {1} differ", cases, differ);
        return cases > 0 && differ == 0 ? 0 : 1;
    }

    static int Main(string[] args)
    {
        if (args.Length == 1)
            return RunCases(args[0]);
        float[] three = { 3.0f, 1.0f, 2.0f };
        float[] two = { -1.5f, 2.5f };
        int n = 3;
        double r = 0;

        Console.WriteLine("{0,-22} {1}", "MAXNUMTRIALS", Tavro32.MAXNUMTRIALS());
        Show("AVERAGE 3 1 2", ReadmeCall(three));
        Tavro32.MIN(ref r, three, ref n);
        Show("MIN 3 1 2", r);
        Tavro32.MAX(ref r, three, ref n);
        Show("MAX 3 1 2", r);
        Tavro32.STDEV(ref r, three, ref n);
        Show("STDEV 3 1 2", r);

        n = 2;
        Tavro32.STDEV(ref r, two, ref n);
        Show("STDEV -1.5 2.5", r);

        float[] many = new float[5001];
        for (int i = 0; i < 5000; i++)
            many[i] = 0.1f;
        n = 5000;
        Tavro32.AVERAGE(ref r, many, ref n);
        Show("AVERAGE 5000 x 0.1f", r);

        n = 5001;
        Tavro32.AVERAGE(ref r, many, ref n);
        Show("AVERAGE over the limit", r);
        Tavro32.STDEV(ref r, many, ref n);
        Show("STDEV over the limit", r);

        // The error box's case: without a controlling terminal a line on
        // standard error, and the call returns its NaN.
        n = 1;
        Tavro32.STDEV(ref r, three, ref n);
        Show("STDEV of one outcome", r);
        return 0;
    }
}
