// The program (and object code) that carries one of the product's shared
// precompiled headers; never run, never linked into anything.
int main()
{
    return 0;
}
