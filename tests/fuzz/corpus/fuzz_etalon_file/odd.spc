abc

12
x
