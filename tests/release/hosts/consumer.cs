// consumer.c's calls through README.txt's C# declarations (class Tavro32),
// compiled with them; every result as its 64-bit pattern.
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

    static int Main()
    {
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
