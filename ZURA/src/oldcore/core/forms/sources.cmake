zura_core_sources(
  CommandInterface.cpp
  FormField.cpp
  AcroForm.cpp
  TextFormField.cpp
  ButtonFormField.cpp
  ChoiceFormField.cpp
  SignatureFormField.cpp
  SignatureWidgetAnnotation.cpp
  DigSigID.cpp
  WidgetAnnotation.cpp
  WidgetAnnotation_Appearance.cpp
  TextWidgetAnnotation.cpp
  VariableText.cpp
  VariableTextLayout.cpp
<<<<<<< HEAD
  ButtonWidgetAnnotation.cpp
  ChoiceWidgetAnnotation.cpp
=======
  FDF.cpp
  AcroForm_FDF.cpp
>>>>>>> fdf
)
